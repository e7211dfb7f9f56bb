// The phone's messaging and contacts: text messages sent and received through the inbox, the
// contact chooser, and the requests that the Contacts extension queues for the program.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class ContactEntry;
class InboxListener;
class NavigationRequestListener;
class SmsListener;

class MessagingServices {
public:
    virtual ~MessagingServices() = default;

    // Sends a text message, to an application port unless port is -1; the result reaches
    // listener, which must outlive the sending.
    virtual void SendSms(const String& recipient, int32_t port, const String& text,
                         SmsListener& listener) = 0;
    // Hands every inbox message whose subject holds marker to listener (and deletes it from
    // the inbox): those there now, and those that arrive later.
    virtual void StartListenInbox(const String& marker, InboxListener& listener) = 0;
    // Lets the user pick a contact and fills contact with its names and addresses; false
    // (contact untouched) when none was picked or it cannot be read. The caller owns contact.
    virtual bool ChooseContact(ContactEntry& contact) {
        (void)contact;
        return false;
    }
    // Lets the user pick a contact's phone number; empty when none was picked.
    virtual String ChooseContactPhoneNumber() { return String(u""); }
    // Starts the reader of the Contacts extension's requests with listener, which is called
    // under the global lock like every report from a thread.
    virtual void StartContactRequestListener(NavigationRequestListener& listener) = 0;
};

}  // namespace kelvor
