// What the server reply screen (205) reads of the session handler's last reply, and the two
// answers it hands back. The session handler implements it.
#pragma once

#include "foundation/String.h"

namespace kelvor {

class ServerReplySource {
public:
    virtual ~ServerReplySource() = default;

    virtual String replyTitle() const = 0;
    virtual String replyText() const = 0;
    virtual String firstButtonLabel() const = 0;
    virtual String secondButtonLabel() const = 0;
    virtual bool hasTwoButtons() const = 0;
    // The first button: the screen goes (with goBack set) and the reply's action runs.
    virtual void onScreenDismissed(bool goBack) = 0;
    // The second button: the reply's second action runs.
    virtual void onScreenAccepted() = 0;
};

}  // namespace kelvor
