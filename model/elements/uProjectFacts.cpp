/*
 * Answers scheme, company type and defaults for an element from the facts of the root of its owner
 * chain; with a null element or a root that gives none, each falls back to the model host, and
 * without a host to stUK, ctRenewableSupplier or nullptr.
 */
#include "uProjectFacts.h"

#include "uElement.h"
#include "uModelHost.h"

namespace {

const IProjectFacts *ProjectFactsOf(const TVYKElement *element)
{
    if (!element)
        return nullptr;
    while (const TVYKElement *owner = element->Owner())
        element = owner;
    return element->ProjectFacts();
}

} // namespace

TSchemeType SchemeOf(const TVYKElement *element)
{
    if (const IProjectFacts *project = ProjectFactsOf(element))
        return project->Scheme();
    return ModelHost() ? ModelHost()->SchemeType() : stUK;
}

TCompanyType CompanyTypeOf(const TVYKElement *element)
{
    if (const IProjectFacts *project = ProjectFactsOf(element))
        return project->CompanyType();
    return ModelHost() ? ModelHost()->CompanyType() : ctRenewableSupplier;
}

TDefDefaults *DefaultsOf(const TVYKElement *element)
{
    if (const IProjectFacts *project = ProjectFactsOf(element))
        return project->Defaults();
    return ModelHost() ? ModelHost()->Defaults() : nullptr;
}
