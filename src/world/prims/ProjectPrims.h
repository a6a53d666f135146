// The world's project primitives: loading, cloning, loading images and saving projects.
#pragma once

class tLogoTab;
class tlogoobject;
class tPrimRegistrar;

// The unit's table of the world's library.
void RegisterProjectPrimitives(tPrimRegistrar& registrar);
