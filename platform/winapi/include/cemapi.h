#pragma once
// The phone's messaging store, its text message store among them. The stand-in keeps one store
// "SMS" whose inbox is the device folder's "sms/inbox/", one file per message (see
// platform/winapi/src/SmsRecord.h); a file that appears there makes the store tell its sinks
// from a thread of its own, and a deleted message's file goes.

#include "mapicode.h"
#include "mapidefs.h"
#include "mapitags.h"
#include "mapiutil.h"
#include "mapix.h"
