// Runtime helpers the game's wasm needs that the linker would otherwise leave out: SDL's
// browser audio calls autoResumeAudioContext and dynCall from its own JavaScript.
mergeInto(LibraryManager.library, {
  meadow_js_keep_runtime__deps: ['$autoResumeAudioContext', '$dynCall'],
  meadow_js_keep_runtime: function () {},
});
