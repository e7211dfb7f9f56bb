// The server-driven screens' local resources: page documents and pictures read from
// "res/cdeck/", with a cache of the pictures asked to be kept. It is the resource bundle's
// screen-resource loader; loading after a new pack arrived forgets the cached pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/api/CdeckResourceSource.h"
#include "core/api/ResourceLoader.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/StringRefMap.h"
#include "platform/Image.h"

namespace kelvor {

class ByteStream;
class DrawingServices;
class FileServices;

class CdeckResources : public ResourceLoader, public CdeckResourceSource {
public:
    static constexpr const char* kFolder = "res/cdeck/";
    static constexpr const char* kCategoryName = "cdeck";
    // No document or picture of a 240 x 320 screen comes near this; a larger size is refused
    // before anything is allocated for it.
    static constexpr int32_t kMaxFileBytes = 1024 * 1024;

    CdeckResources(FileServices& files, DrawingServices& drawing);
    ~CdeckResources() override;

    CdeckResources(const CdeckResources&) = delete;
    CdeckResources& operator=(const CdeckResources&) = delete;

    // Reads "res/cdeck/" + the lower-cased name whole into bytes. False (bytes empty) for a
    // name that is not plain, a missing file, a size that is unknown or above kMaxFileBytes,
    // or a read that ends short.
    [[nodiscard]] bool readFile(const String& name, std::vector<uint8_t>& bytes);
    // A stream over the file's bytes; null when it cannot be read.
    std::unique_ptr<ByteStream> openStream(const String& name) override;
    // The picture of that name: the cached one, else the file decoded (and cached with keep).
    // out is empty for an empty or refused name, a missing file or bytes that do not decode.
    void getImage(SharedRef<Image>& out, const String& name, bool keep);
    // What the core's picture lookup asks: not kept.
    void getImage(SharedRef<Image>& out, const String& name) override {
        getImage(out, name, false);
    }
    // Forgets the cached pictures, so that those of a new pack are read again; always loads.
    [[nodiscard]] bool load() override;

    static const char* categoryName() { return kCategoryName; }
    const String& name() const { return name_; }

private:
    FileServices& files_;
    DrawingServices& drawing_;
    String name_;
    StringRefMap<Image> images_;
};

}  // namespace kelvor
