#include "foundation/GpsFix.h"

namespace kelvor {

void GpsFix::init()
{
    *this = GpsFix();
}

void GpsFix::copy(const GpsFix& other)
{
    *this = other;
}

} // namespace kelvor
