// The gateway's header compiles with nothing included before it: a source that uses the
// gateway alone needs no other header of this folder to build.
#include "net/NetworManager.h"

#include <type_traits>

static_assert(std::is_base_of_v<kelvor::RequestHost, kelvor::NetworManager>);
