// Detached workers that never stop encoding and decoding images, to show
// that the process still ends cleanly while a worker is inside the codec.
#pragma once

namespace gallery {

// Starts `count` workers; prints "busy" on stdout once each has been
// through the codec at least once.
void start_codec_workers(int count);

}  // namespace gallery
