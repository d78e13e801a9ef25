/*
 * Registers the probe components under the type names scene files use.
 */
#include "AssetTestSupport.h"

namespace assettest {
ENGINE_REGISTER_COMPONENT(FieldProbe);
ENGINE_REGISTER_COMPONENT(DerivedProbe);
ENGINE_REGISTER_COMPONENT(ExtendedProbe);
}  // namespace assettest
