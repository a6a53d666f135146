/*
 * Keeps the drawing-list unit in a slot of the current turtle layer, so installing another layer
 * changes the unit too; the base class's operations only raise.
 */
#include "turtles/VectorShapes.h"

#include "core/errors/Errors.h"
#include "turtles/TurtlesLayer.h"

tLogoPicture* tVectorShapes::PictureFromDrawing(tLogoList*) { RaiseCode(erDoNotKnowHowTo); }

std::unique_ptr<tVectorShape> tVectorShapes::Compile(tlogoobject*, const void*, const void*,
                                                     const void*) {
  RaiseCode(erDoNotKnowHowTo);
}

tVectorShapes& VectorShapes() { return TurtlesLayer().vectorShapes.Get(); }

void InstallVectorShapes(tVectorShapes* shapes) { TurtlesLayer().vectorShapes.Install(shapes); }
