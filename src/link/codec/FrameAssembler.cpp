/*
 * Appends received bytes at the back of one vector and erases them from the front.
 */
#include "FrameAssembler.h"

#include <algorithm>

void FrameAssembler::Push(const std::uint8_t* data, std::size_t size) {
    bytes_.insert(bytes_.end(), data, data + size);
}

void FrameAssembler::SkipToSync() {
    bytes_.erase(bytes_.begin(), std::find(bytes_.begin(), bytes_.end(), kFrameSync));
}

void FrameAssembler::Drop(std::size_t count) {
    // A count beyond the size empties the buffer.
    bytes_.erase(bytes_.begin(),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes_.size())));
}
