#pragma once

namespace meadow::portable {

// Transcendental functions that give the same bits on every build of the game.
//
// The C library's sinf, acosf, powf and the like are free to differ in the last bit between
// platforms (the desktop's and the browser's libraries do), and one bit in a sheep's heading
// grows, frame by frame, into a different run. These are built from +, -, *, / and sqrt alone,
// which IEEE 754 rounds the same everywhere, worked in double and rounded once to float: within
// an ulp of the C library's (almost always the same float) and identical across builds.
// Anything the simulation computes (movement, physics, tweens, animation) goes through these.
//
// Special values follow the C library: NaN in, NaN out; out-of-domain arguments give NaN;
// infinities and signed zeros as C99 Annex F says for atan2, asin, acos, exp, log and pow.
float Sin(float x);
float Cos(float x);
float Tan(float x);
float Asin(float x);
float Acos(float x);
float Atan(float x);
float Atan2(float y, float x);
float Exp(float x);
float Exp2(float x);
float Log(float x);
float Pow(float x, float y);

// The same in double, for code that keeps its intermediate values in double.
double SinD(double x);
double CosD(double x);
double Atan2D(double y, double x);
double ExpD(double x);
double LogD(double x);

} // namespace meadow::portable
