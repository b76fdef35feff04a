// What the JPEG fuzz targets share: the frame file each input is written to
// (an in-memory file, opened by name as the program opens its frames), and
// the check that ends the fuzzer with a message.
#ifndef QUORVELLINTAX_TESTS_FUZZ_FRAME_FILE_H_
#define QUORVELLINTAX_TESTS_FUZZ_FRAME_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

// The frame file's name, the same for every input.
const std::string& framePath();

// Replaces the frame file's contents with the input.
void writeFrameFile(const uint8_t* data, size_t size);

// Aborts with "<target>: <what>" unless the condition holds.
void check(bool condition, const char* target, const char* what);

#endif  // QUORVELLINTAX_TESTS_FUZZ_FRAME_FILE_H_
