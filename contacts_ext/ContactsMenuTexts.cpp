#include "contacts_ext/ContactsMenuTexts.h"

namespace kelvor {

ContactsMenuTexts ContactsMenuTexts::forLanguage(LANGID language) {
    switch (PRIMARYLANGID(language)) {
    case 0x0c:  // French
        return {u"Se rendre au travail", u"Se rendre à la maison", u"Se rendre ailleurs"};
    case 0x13:  // Dutch: the device has carried these (German) texts for Dutch all along
        return {u"Ins Büro navigieren", u"Nach Hause navigieren", u"Zu neuem Ort routen"};
    case 0x19:  // Russian
        return {u"Навигация на Работу", u"Навигация Домой", u"Навигация Другое"};
    case 0x08:  // Greek
        return {u"Πλοήγηση στον τόπο εργασίας", u"Πλοήγηση στο σπίτι",
                u"Πλοήγηση σε άλλη τοποθεσία"};
    default:
        return {u"Navigate to Work", u"Navigate to Home", u"Navigate to Other"};
    }
}

}  // namespace kelvor
