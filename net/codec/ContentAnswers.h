// The server's content reply (answer 26) to a server-driven page's form: the content name of
// the page to show, its images, and a document of data for it or none. The stand-in server
// writes it; the client's tests build replies with it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

class ByteStream;

struct ContentAnswers {
    static constexpr int32_t kAnswerType = 26;
    // The document length of a reply without document.
    static constexpr int32_t kNoDocument = -1;

    struct Image {
        std::string name;
        std::vector<uint8_t> bytes;
    };

    std::string contentName;
    std::vector<Image> images;
    bool hasDocument = false;
    std::string document;

    // Content name, a 16-bit image count, each image as name, a length in the stream's count
    // width and its bytes, then the document's length in the count width (-1 without one)
    // and its bytes. Stops at the first failed write and answers its status.
    [[nodiscard]] int32_t write(ByteStream& out) const;
};

}  // namespace kelvor
