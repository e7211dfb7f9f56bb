#include "foundation/GeoPoint.h"

namespace kelvor {

void GeoPoint::init()
{
    *this = GeoPoint();
}

} // namespace kelvor
