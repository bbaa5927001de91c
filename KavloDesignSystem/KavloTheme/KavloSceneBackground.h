#pragma once
//! The five colours of a window's backdrop: a three-stop gradient and two blurred orbs.

#include "KavloDesignSystem/KavloTheme/KavloColorValue.h"

namespace kavlo {

struct KavloSceneBackground {
    KavloColorValue topColor;
    KavloColorValue middleColor;
    KavloColorValue bottomColor;
    KavloColorValue orbColorA;
    KavloColorValue orbColorB;
};

} // namespace kavlo
