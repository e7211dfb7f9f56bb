/*
 * Writes and reads the request header as seven fields in one fixed order, which both methods must
 * keep in step: 1 + 4 + 1 + 4 + 1 + 1 + 1 = 13 bytes, the value of kSize.
 */
#include "net/codec/RequestHeader.h"

#include "foundation/ByteStream.h"

namespace kelvor {

int32_t RequestHeader::write(ByteStream& stream) const {
    int32_t result = stream.writeByte(protocol);
    if (result == ByteStream::kOk) result = stream.writeInt(clientId);
    if (result == ByteStream::kOk) result = stream.writeByte(typeId);
    if (result == ByteStream::kOk) result = stream.writeInt(chunkCount);
    if (result == ByteStream::kOk) result = stream.writeBool(responseSeen);
    if (result == ByteStream::kOk) result = stream.writeByte(replyType);
    if (result == ByteStream::kOk) result = stream.writeByte(closingByte);
    return result;
}

int32_t RequestHeader::read(ByteStream& stream) {
    uint8_t byte = 0;
    int32_t status = stream.readByte(byte);
    if (status != 0) return status;
    // The byte is unsigned, so 0xff gives 255 here and not -1.
    protocol = byte;
    if ((status = stream.readInt(clientId)) != 0) return status;
    if ((status = stream.readByte(byte)) != 0) return status;
    typeId = byte;
    if ((status = stream.readInt(chunkCount)) != 0) return status;
    if ((status = stream.readByte(byte)) != 0) return status;
    responseSeen = byte != 0;
    if ((status = stream.readByte(byte)) != 0) return status;
    replyType = byte;
    if ((status = stream.readByte(byte)) != 0) return status;
    closingByte = byte;
    // Success means only that the bytes were there; isValid() is the separate check of their
    // values.
    return 0;
}

}  // namespace kelvor
