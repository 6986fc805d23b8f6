#pragma once

// What an element reads of the project at the top of its tree: its scheme,
// company type and defaults database. The project element (uElemProject.h)
// answers them; an element outside any project reads the open project's,
// through the model's host (uModelHost.h).

#include "uCalendar.h"

class TDefDefaults;
class TVYKElement;

class IProjectFacts
{
public:
    virtual TSchemeType Scheme() const = 0;
    virtual TCompanyType CompanyType() const = 0;
    virtual TDefDefaults *Defaults() const = 0;

protected:
    ~IProjectFacts() = default;
};

TSchemeType SchemeOf(const TVYKElement *element);
// ctRenewableSupplier when neither the element nor the host has a project.
TCompanyType CompanyTypeOf(const TVYKElement *element);
TDefDefaults *DefaultsOf(const TVYKElement *element);
