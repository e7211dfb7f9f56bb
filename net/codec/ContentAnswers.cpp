#include "net/codec/ContentAnswers.h"

#include "foundation/ByteStream.h"
#include "foundation/String.h"

namespace kelvor {

namespace {

// Too many images for the 16-bit count, or bytes beyond a count, cannot be written.
constexpr int32_t kErrContentTooLarge = -30;

// Whether a length of size bytes fits the stream's count width.
bool fitsCount(const ByteStream& out, size_t size) {
    return size <= (out.countWidth() == 2 ? size_t{0xFFFF} : size_t{0x7FFFFFFF});
}

}  // namespace

int32_t ContentAnswers::write(ByteStream& out) const {
    if (images.size() > 0xFFFF) {
        return kErrContentTooLarge;
    }
    int32_t s = out.writeString(String(contentName.c_str()));
    if (s == ByteStream::kOk) s = out.writeShort(static_cast<int32_t>(images.size()));
    for (const Image& image : images) {
        if (s != ByteStream::kOk) break;
        if (!fitsCount(out, image.bytes.size())) return kErrContentTooLarge;
        const auto length = static_cast<int32_t>(image.bytes.size());
        s = out.writeString(String(image.name.c_str()));
        if (s == ByteStream::kOk) s = out.writeCount(length);
        if (s == ByteStream::kOk) s = out.write(image.bytes.data(), length);
    }
    if (s != ByteStream::kOk) return s;
    if (!hasDocument) return out.writeCount(kNoDocument);
    if (!fitsCount(out, document.size())) return kErrContentTooLarge;
    const auto length = static_cast<int32_t>(document.size());
    s = out.writeCount(length);
    if (s == ByteStream::kOk) s = out.write(document.data(), length);
    return s;
}

}  // namespace kelvor
