#include "board/rule_settings.h"

namespace varlok {

RuleSettings rules;

}  // namespace varlok
