/*
 * An image starts 0 x 0 without samples, and its destruction frees them.
 */
#include "image/image.h"

Image::Image() : width(0), height(0) {}

Image::~Image() = default;
