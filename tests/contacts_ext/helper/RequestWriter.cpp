// Sends one navigation request as the Contacts extension does for a contact's address, for the
// end-to-end runs: request_writer <city> <street> <postal code>. Exits 0 once the request was
// written, 1 when it was not delivered.
#include <cstdio>
#include <string>

#include "contacts_ext/NavigationRequestSender.h"

namespace {

std::u16string wide(const char* text) {
    std::u16string out;
    for (const char* c = text; *c != 0; ++c) {
        out += static_cast<char16_t>(static_cast<unsigned char>(*c));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: request_writer <city> <street> <postal code>\n");
        return 2;
    }
    kelvor::NavigationRequestSender sender;
    if (!sender.open()) {
        std::fprintf(stderr, "request_writer: the queue cannot be opened\n");
        return 1;
    }
    kelvor::NavigationRequest request;
    request.fromAddress({wide(argv[3]), wide(argv[2]), wide(argv[1]), u"", u""});
    const bool sent = sender.send(request);
    sender.close();
    std::printf(sent ? "sent\n" : "not sent\n");
    return sent ? 0 : 1;
}
