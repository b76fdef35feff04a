// How a run that reads many frames keeps its memory: the decoders' buffers
// of a frame (a colour image's coefficients, a few megabytes) are freed at
// the frame's end, and the next frame wants the same again.
#ifndef QUORVELLINTAX_TOOLKIT_FRAME_MEMORY_H_
#define QUORVELLINTAX_TOOLKIT_FRAME_MEMORY_H_

// Keeps freed blocks of up to 32 MB in the process for the next frame,
// instead of handing them back to the system to be faulted in and cleared
// again, which costs a third of a frame's time. Call once, before any
// worker starts.
void keepFreedFrameMemory();

#endif  // QUORVELLINTAX_TOOLKIT_FRAME_MEMORY_H_
