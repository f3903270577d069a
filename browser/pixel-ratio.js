// Linked into the game (--js-library): SDL sizes the canvas by the device pixel ratio it asks for
// here, which is the game's own (DynamicResolution, set by WebMain.cpp) once it has chosen one.
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio: function() {
    return Module.schoolbusPixelRatio || (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1;
  },
});
