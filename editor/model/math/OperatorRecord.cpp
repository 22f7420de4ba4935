/*
 * Sorts an operator character into its flags: each call rewrites hasLimits, while integralLike is
 * only raised here and stays set until ClearIntegralLike drops it.
 */
#include "OperatorRecord.h"

void OperatorRecord::SetCharacter(char16_t code)
{
    character = code;
    switch (code) {
    case 0xF6E1:
    case 0xF6E4:
    case 0xF6E6:
    case 0xF6E7:
    case 0xF6EA:
    case 0xF6EB:
    case 0xF6EC:
    case 0xF6EF:
    case 0xF6F0:
    case 0xF6F1:
    case 0xF6F2:
    case 0xF6F6:
    case 0xF6F9:
    case 0xF6FA:
    case 0xF6FB:
    case 0xF6FC:
    case 0xF6FE: hasLimits = 1; break;
    default: hasLimits = 0; break;
    }
    if (code == 0xF6DB || code == 0xF6DD || code == 0xF6F4 || code == 0xF6F7) integralLike = 1;
}
