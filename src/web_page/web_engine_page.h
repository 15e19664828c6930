// The web window's pages through Qt WebEngine, for the program alone: the
// engine's hundred libraries cost every process that loads them half a
// second of starting, so nothing but the program links this.
#pragma once

namespace tarvo {

// Has the web window show its pages through Qt WebEngine, where the program
// was built with it. Called at start-up before the application object
// exists (the engine shares OpenGL contexts with the widgets, which must be
// said before then).
void use_web_engine_pages();

}  // namespace tarvo
