#pragma once
// Print ticks for the report tests: the options named ticked, all others not.

#include "reports/PrintOptions.h"

#include <initializer_list>

namespace reports {

inline PrintTicks ticked(std::initializer_list<int> options)
{
    PrintTicks t{};
    for (int o : options)
        t[size_t(o)] = true;
    return t;
}

} // namespace reports
