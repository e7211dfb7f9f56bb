// The server-driven screens' local resources as the core reads them: page documents by name
// and pictures by name. The resource bundle's screen-resource loader implements it.
#pragma once

#include <memory>

#include "foundation/SharedRef.h"

namespace kelvor {

class ByteStream;
class Image;
class String;

class CdeckResourceSource {
public:
    virtual ~CdeckResourceSource() = default;

    // A stream over the document of that name; null when there is none.
    virtual std::unique_ptr<ByteStream> openStream(const String& name) = 0;
    // The picture of that name; out is emptied when there is none.
    virtual void getImage(SharedRef<Image>& out, const String& name) = 0;
};

}  // namespace kelvor
