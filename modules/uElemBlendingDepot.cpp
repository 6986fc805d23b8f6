/*
 * Creates the blending depot's properties from the shared depot set.
 */
#include "uElemBlendingDepot.h"

void TElemBlendingDepot::CreateProperties()
{
    CreateDepotProperties();
}
