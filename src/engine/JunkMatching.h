#pragma once

#include "model/norvikObjs.h"

// The restriction test of TJunkFileObj::MatchRestrict against a given today (a whole day), so
// that a caller or a test can fix the date the age periods count back from.
bool MatchRestrictOn(const TJunkFileObj& TJ, const TFindData& TD, TDateTime today);

// The limit day of an age period counted back from today (a whole day): 1, 3 or 7 days, or 1, 3,
// 6 months or 1 year earlier on the same day of the month. Where that day does not exist in the
// target month (31 March less one month, 29 February less one year) the last day of that month
// stands in. Any other period gives today itself.
TDateTime AgeLimitDate(TDateTime today, qint32 period);
