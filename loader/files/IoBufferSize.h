// kIoBufferSize: the buffer libavformat reads the input and writes the
// output through. Large: a whole file takes a few hundred calls instead of
// tens of thousands, and a seek inside the buffered MiB costs nothing.
#pragma once

namespace prplay {

constexpr int kIoBufferSize = 1024 * 1024;

}  // namespace prplay
