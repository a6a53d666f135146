#include "turtles/VectorShapes.h"

#include "core/errors/Errors.h"

namespace {
tVectorShapes gAbsent;
tVectorShapes* gInstalled = &gAbsent;
}  // namespace

tLogoPicture* tVectorShapes::PictureFromDrawing(tLogoList*) { RaiseCode(erDoNotKnowHowTo); }

std::unique_ptr<tVectorShape> tVectorShapes::Compile(tlogoobject*, const void*, const void*,
                                                     const void*) {
  RaiseCode(erDoNotKnowHowTo);
}

tVectorShapes& VectorShapes() { return *gInstalled; }

void InstallVectorShapes(tVectorShapes* shapes) { gInstalled = shapes ? shapes : &gAbsent; }
