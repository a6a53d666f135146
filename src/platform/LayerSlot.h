// Where a window layer's state lives: in the object the wiring installs (the program and
// logo-run's window mode, app/ServiceWiring.cpp), or, where nothing is installed (tests, runs
// without the wiring), in the layer's own, made on first use. Neither is ever destroyed:
// threads abandoned at the program's end may still reach it.
#pragma once

template <class Layer>
class tLayerSlot {
 public:
  constexpr tLayerSlot() = default;
  tLayerSlot(const tLayerSlot&) = delete;
  tLayerSlot& operator=(const tLayerSlot&) = delete;

  Layer& Get() const { return current_ ? *current_ : Own(); }
  // Before any process runs and before the layer is first used; nil puts the layer's own back.
  void Install(Layer* layer) { current_ = layer; }

 private:
  static Layer& Own() {
    static Layer* own = new Layer;  // never destroyed, as above
    return *own;
  }

  Layer* current_ = nullptr;
};
