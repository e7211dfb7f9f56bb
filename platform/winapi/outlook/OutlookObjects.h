#pragma once
// The live objects of the Pocket Outlook library (applications and items), for its
// DllCanUnloadNow.

namespace kelvor {

class OutlookObjects {
public:
    static void made();
    static void gone();
    static long live();
};

}  // namespace kelvor
