#pragma once
// The built-in English texts of the OSCAR plug-in, by string id.

#include "CYolString.h"

// Ids other code of the plug-in asks for by name.
enum RuvStringId : int {
    RuvStrPrivacyStatus = 16,
    RuvStrXStatusRequest = 28,
    RuvStrAuthRequest = 30,
    RuvStrAuthPrompt = 31,
    RuvStrDefaultAuthReason = 32,
    RuvStrAccepted = 33,
    RuvStrDeclined = 34,
    RuvStrOfflineMessage = 35,
    RuvStrSocketConnectError = 102,
    RuvStrServerPause = 104,
    RuvStrAuthorizationRequired = 110,
    RuvStrUnknownError = 113,
    RuvStrCheckStatus = 145,
    RuvStrOk = 146,
    RuvStrCancel = 147,
    RuvStrPortRange = 158,
    RuvStrBadLogin = 159,
    RuvStrNoHost = 160,
    RuvStrNumber = 161,
    RuvStrZipNumber = 162,
    RuvStrNoAnswer = 163,
    RuvStrSearchRefused = 164,
    RuvStrNumberTooLong = 165,
    RuvStrZipTooLong = 166,
    RuvStrUnreadable = 167,
    RuvStrServerClosed = 168,
};

// Fills `out` with text `id`; false for an id the table lacks.
bool RuvDefaultUiString(int id, CYolString& out);
