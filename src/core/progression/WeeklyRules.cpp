/*
 * Forwards both calls unchanged to the free functions WeekStart and WeekKey, keeping no state.
 */
#include "core/progression/WeeklyRules.h"

namespace tiko {

DateTime WeeklyRules::Start(const DateTime& utc, const TimeZone& zone) { return WeekStart(utc, zone); }

std::string WeeklyRules::Key(const DateTime& utc, const TimeZone& zone) { return WeekKey(utc, zone); }

}  // namespace tiko
