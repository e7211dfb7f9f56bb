/*
 * Decodes a page form into a list of typed parameters that find then searches by name. Values
 * carry no length of their own kind: the type byte decides how readFormValue reads them and so
 * where the next parameter starts. The first failed read ends the loop, and its status is the
 * answer.
 */
#include "net/codec/CdeckFormBody.h"

#include "foundation/ByteStream.h"

namespace kelvor {

namespace {

int32_t readFormValue(ByteStream& in, CdeckFormBody::Parameter& parameter) {
    switch (parameter.type) {
        case 0:
            return in.readInt(parameter.number);
        case 1:
        case 3: {
            // The byte is signed and widens with its sign: 0xFF on the wire gives the number -1.
            int8_t value = 0;
            const int32_t s = in.readByte(value);
            parameter.number = value;
            return s;
        }
        case 2: {
            int16_t value = 0;
            const int32_t s = in.readShort(value);
            parameter.number = value;
            return s;
        }
        case 4:
            return in.readString(parameter.text);
        case 5:
            return parameter.place.read(in);
        default:
            // Nothing is consumed here, so the next parameter's name is read right after this type
            // byte.
            return ByteStream::kOk;
    }
}

}  // namespace

int32_t CdeckFormBody::read(ByteStream& in) {
    parameters.clear();
    int8_t byte = 0;
    uint16_t count = 0;
    int32_t s = in.readString(target);
    if (s == ByteStream::kOk) s = in.readByte(byte);
    // The cast removes the sign before widening: 0xFF is kept as 255, whereas the same byte as a
    // parameter's type gives -1.
    formByte = static_cast<uint8_t>(byte);
    if (s == ByteStream::kOk) s = in.readString(regionCode);
    if (s == ByteStream::kOk) s = in.readShort(count);
    // Each parameter takes at least three bytes, so a count beyond the bytes fails its reads
    // before it grows the list far.
    for (uint16_t i = 0; i < count && s == ByteStream::kOk; ++i) {
        Parameter parameter;
        int8_t type = 0;
        s = in.readString(parameter.name);
        if (s == ByteStream::kOk) s = in.readByte(type);
        parameter.type = type;
        if (s == ByteStream::kOk) s = readFormValue(in, parameter);
        // Added after its value was read, so a failed read leaves no half-filled parameter in the
        // list.
        if (s == ByteStream::kOk) parameters.push_back(std::move(parameter));
    }
    if (s == ByteStream::kOk && in.available() > 0) {
        s = kErrTrailing;
    }
    return s;
}

// Of parameters with the same name, the first is found. The pointer leads into parameters, so it
// must not be used after another read, which clears them.
const CdeckFormBody::Parameter* CdeckFormBody::find(const char* name) const {
    for (const Parameter& parameter : parameters) {
        if (parameter.name.equals(name)) {
            return &parameter;
        }
    }
    return nullptr;
}

}  // namespace kelvor
