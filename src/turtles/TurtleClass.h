// The class "Turtle": the class object with its properties and commands, and its instances,
// whose params (tLogoTurtleParams) live in their variable "@Turtle".
#pragma once

class tlogoobject;
class tLogoTurtleParams;

// Makes the class object under the dictionary's class name in the main world object; once, at
// start-up.
void RegisterTurtleClass();
// The class object the main world object names, nil when there is none.
tlogoobject* TurtleClassObject();
// path: a drawing list (erExpectList, 6); options: [step n wait n todo [...]] evaluated
// (erExpectList, erExpectWord 8, erBadStructure 10, erExpectNumber 12); nothing moves when
// they are wrong.
void GlideTurtle(tLogoTurtleParams& t, tlogoobject* path, tlogoobject* options);
