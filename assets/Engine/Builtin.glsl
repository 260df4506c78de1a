// The built-in uniforms every shader may read, and the vertex attributes of mesh streams.
// Matrices map left-handed world space to GL clip space; colours are gamma-space values.
#ifdef INSTANCING
// An instanced draw: three matrices per instance, read at the instance's index.
#ifdef VERTEX
#define INSTANCE_ID gl_InstanceID
#else
flat in int v_InstanceId;
#define INSTANCE_ID v_InstanceId
#endif
uniform mat4 _InstanceMatrices[3 * INSTANCE_COUNT];
#define _ObjectToWorld _InstanceMatrices[3 * INSTANCE_ID]
#define _WorldToObject _InstanceMatrices[3 * INSTANCE_ID + 1]
#define _MatrixMVP _InstanceMatrices[3 * INSTANCE_ID + 2]
#else
// The three per-object matrices travel as one array: one upload per draw.
uniform mat4 _ObjectMatrices[3];
#define _ObjectToWorld _ObjectMatrices[0]
#define _WorldToObject _ObjectMatrices[1]
#define _MatrixMVP _ObjectMatrices[2]
#endif
uniform mat4 _MatrixV;
uniform mat4 _MatrixP;
uniform mat4 _MatrixVP;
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
