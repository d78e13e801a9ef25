/*
 * Registers the probe in one source file, so templates can name it.
 */
#include "PoolTestSupport.h"

namespace pooltest {
ENGINE_REGISTER_COMPONENT(PoolProbe);
}
