/*
 * Takes the worker count straight from usableProcessorCount, without a cap.
 */
#include "toolkit/worker_count.h"

#include "toolkit/processors.h"

size_t workerCount() { return usableProcessorCount(); }
