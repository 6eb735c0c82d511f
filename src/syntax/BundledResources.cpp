#include "syntax/BundledResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace ruvo {

void registerBundledResources()
{
    static const bool registered = [] {
        initResources();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace ruvo
