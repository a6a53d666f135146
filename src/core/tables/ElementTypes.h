// The kinds of a code cell. A descriptor's funtype is one of them, so they are defined with the
// tables; the compiler and the evaluator (eval/CodeBlock.h) include them from here.
#pragma once
#include <cstdint>

// Kinds of cells (8-bit). etFun and etIfFun double as a descriptor's funtype; etUnOp is never
// made by the compiler (the evaluator rewrites an etAddOp in operand position to it).
enum ElementTypes : uint8_t {
  etFun = 0,
  etIfFun = 1,
  etRelOp = 2,
  etUnOp = 3,
  etAddOp = 4,
  etMulOp = 5,
  etUnknownOp = 6,
  etLpar = 7,
  etRpar = 8,
  etVariable = 9,
  etConst = 10,
  etEnd = 11,
  etObjectPrefixFun = 12,
  etUsualPrefix = 13,
};
