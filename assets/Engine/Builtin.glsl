// The built-in uniforms every shader may read, and the vertex attributes of mesh streams.
// Matrices map left-handed world space to GL clip space; colours are gamma-space values.
uniform mat4 _ObjectToWorld;
uniform mat4 _WorldToObject;
uniform mat4 _MatrixV;
uniform mat4 _MatrixP;
uniform mat4 _MatrixVP;
uniform mat4 _MatrixMVP;
uniform vec3 _WorldSpaceCameraPos;
uniform vec4 _Time;          // (t / 20, t, 2t, 3t), unscaled seconds
uniform vec4 _ScreenParams;  // (width, height, 1 + 1 / width, 1 + 1 / height) of the target
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;    // (scale x, scale y, offset x, offset y)
uniform vec4 _Color;

#ifdef VERTEX
in vec3 a_Position;
in vec3 a_Normal;
in vec4 a_Tangent;
in vec4 a_Color;
in vec4 a_TexCoord0;
in vec4 a_TexCoord1;
in vec4 a_TexCoord2;
in vec4 a_TexCoord3;

vec2 MainTexUv(vec2 uv) { return uv * _MainTex_ST.xy + _MainTex_ST.zw; }
vec3 WorldNormal(vec3 normal) { return normalize((vec4(normal, 0.0) * _WorldToObject).xyz); }
#endif
