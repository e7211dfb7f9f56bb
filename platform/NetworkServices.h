// The platform's network: HTTP requests and datagram sockets, the device's network
// destinations and the user's choice among them, and the inflating of gzip data that the
// server's answers carry. The request queue, its requests and the log upload reach the
// network through it.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ByteStream.h"
#include "foundation/ConnectionId.h"
#include "foundation/GzipReader.h"
#include "foundation/String.h"
#include "foundation/StringList.h"
#include "foundation/Vector.h"

namespace kelvor {

class HttpListener;
class HttpRequest;
class Socket;
class SocketListener;

class NetworkServices {
public:
    virtual ~NetworkServices() = default;

    // A request that posts to url and writes the response body into response; null when none
    // can be made. Both listener and response must outlive the request.
    virtual std::unique_ptr<HttpRequest> CreateHttpRequest(HttpListener& listener,
                                                           const String& url,
                                                           ByteStream& response) = 0;
    // Closes the network session once the program has been idle a while.
    virtual void CloseNetworkSession() {}
    // A receiver of datagrams on a local UDP port; null when none can be made.
    virtual std::unique_ptr<Socket> CreateSocket(SocketListener& listener, int32_t port) = 0;
    // False when no network destination is chosen or the chosen one is not usable.
    virtual bool IsConfiguredDestinationValid() { return true; }
    // The device's network destinations, connected or not: ids[i] is named names[i].
    virtual void EnumNetworkDestinations(Vector<ConnectionId>& ids, StringList& names) {
        (void)ids;
        (void)names;
    }
    // Writes the access point that the configuration describes to the device and gives the id
    // of its destination; false when it fails.
    virtual bool ProvisionAccessPoint(ConnectionId& destination) {
        (void)destination;
        return false;
    }
    // Lets the user choose the network connection (through the core); answers nothing.
    virtual void RequestConnectionChoice() {}
    // Name of the chosen destination; empty when it is not among the device's.
    virtual String GetSelectedDestinationName() { return String(u""); }

    // Inflates length gzip bytes that stand at input's read position (which does not move)
    // into a new stream; null when nothing was inflated, fewer bytes are there, or the data
    // is damaged (a bad member, a CRC-32 that does not match) or inflates past a few MB.
    // Every platform inflates with the same portable reader.
    virtual std::unique_ptr<ByteStream> Gunzip(const ByteStream& input, int32_t length) {
        return GzipReader::gunzip(input, length);
    }
};

}  // namespace kelvor
