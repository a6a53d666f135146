// The world's keys that no unit of its own carries: those the value classes answer.
#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/NameCodes.h"
#include "core/tables/Descriptors.h"
#include "core/tables/PrimTables.h"
#include "world/prims/MainObj.h"

namespace {

// Each is registered as an object procedure that finds the receiving value among its inputs
// and runs the key from that value's class table.
const tPrimEntry kValueClassPrims[] = {
    {1, "count", OnLast<1>},
    {2, "first", OnLast<1>},
    {3, "!", OnLast<1>},
    {4, "!2", OnLast<1>},
    {5, "fput", OnLast<2>},
    {6, "lput", OnLast<2>},
    {7, "+", OnFirst<2>, etAddOp, kAsWritten},
    {8, "-", OnFirst<2>, etAddOp, kAsWritten},
    {9, "<unary ->", OnLast<1>, etUnOp, kAsWritten},
    {10, "<unary +>", OnLast<1>, etUnOp, kAsWritten},
    {11, "*", OnFirst<2>, etMulOp, kAsWritten},
    {12, "/", OnFirst<2>, etMulOp, kAsWritten},
    {13, "quotient", OnFirst<2>},
    {14, "difference", OnFirst<2>},
    {15, "random", OnLast<1>},
    {16, "randompos", OnLast<1>},
    {17, "abs", OnLast<1>},
    {18, "int", OnLast<1>},
    {19, "round", OnLast<1>},
    {20, "sin", OnLast<1>},
    {21, "cos", OnLast<1>},
    {22, "tan", OnLast<1>},
    {23, "arctan", OnLast<1>},
    {24, "exp", OnLast<1>},
    {25, "ln", OnLast<1>},
    {26, "sqrt", OnLast<1>},
    {27, "vectorangle", OnFirst<2>},
    {28, "spline", OnLast<1>},
    {29, "topoints", OnLast<1>},
    {30, "tovectors", OnLast<1>},
    {31, "rotate", OnLast<2>},
    {32, "tintcolour", OnLast<2>},
    {33, "butfirst", OnLast<1>},
    {34, "last", OnLast<1>},
    {35, "butlast", OnLast<1>},
    {36, "shuffle", OnLast<1>},
    {37, "sort", OnLast<1>},
    {38, "pick", OnLast<1>},
    {39, "reverse", OnLast<1>},
    {40, "ascii", OnLast<1>},
    {41, "char", OnLast<1>},
    {42, "bitnot", OnLast<1>},
    {43, "not", OnLast<1>, etIfFun},
    {44, "butmember", OnLast<2>},
    {45, "less?", OnFirst<2>},
    {46, "<", OnFirst<2>, etRelOp, kAsWritten},
    {47, "greater?", OnFirst<2>},
    {48, ">", OnFirst<2>, etRelOp, kAsWritten},
    {49, "<=", OnFirst<2>, etRelOp, kAsWritten},
    {50, ">=", OnFirst<2>, etRelOp, kAsWritten},
    {51, "=", OnFirst<2>, etRelOp, kAsWritten},
    {52, "<>", OnFirst<2>, etRelOp, kAsWritten},
    {53, "div", OnFirst<2>},
    {54, "mod", OnFirst<2>},
    {55, "item", OnLast<2>},
    {56, "frommember", OnLast<2>},
    {57, "member?", OnLast<2>},
    {58, "member", OnLast<2>},
    {59, "imagesize", OnLast<1>},
    {60, "delay", OnLast<1>},
    {61, "setdelay", OnFirst<2>},
    {62, "sethotspot", OnFirst<2>},
    {63, "hotspot", OnLast<1>},
    {64, "setimageinfo", OnFirst<2>},
    {65, "imageinfo", OnLast<1>},
    {66, "replace", OnSecondOfThree},
    {67, "deepreplace", OnSecondOfThree},
    {68, "deepitem", OnLast<2>},
    {69, "butitem", OnLast<2>},
};

}  // namespace

// The handler in each row says which input's class answers: OnFirst serves the two-input
// arithmetic and comparisons, where the left value decides, while OnLast<2> serves keys such as
// item and member, whose receiver comes second, and replace and deepreplace take the middle one of
// three. Minus and plus have separate rows for their unary forms, which are OnLast<1> with etUnOp.
// The places run from 1 to 69 without a gap, and WorldPrimEntries sorts by them, so a new key
// needs a place that no other unit uses.
void RegisterValueClassKeys(tPrimRegistrar& registrar) { registrar.Add(kValueClassPrims); }

