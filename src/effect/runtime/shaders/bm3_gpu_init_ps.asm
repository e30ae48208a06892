; Bm3GpuInitPS: the initial state of a particle, into two targets.
; Samplers: s0 NoiseMap, s1 ShapeMap, s2 ShapeNormalMap.
; Constants: c0 initPos, c1 rangePos, c2 initVel, c3 rangeVel, c4 randomValue,
; c5 lifeDelay, c6 ageParam. noise(k) reads s0 at uv + k * randomValue.xy.
;@ sampler NoiseMap 0
;@ sampler ShapeMap 1
;@ sampler ShapeNormalMap 2
;@ const initPos 0 1
;@ const rangePos 1 1
;@ const initVel 2 1
;@ const rangeVel 3 1
;@ const randomValue 4 1
;@ const lifeDelay 5 1
;@ const ageParam 6 1
ps_3_0
def c7, 1.0, 2.0, 3.0, 4.0
def c8, 5.0, 6.0, 7.0, 8.0
def c9, 0.0, 1.0, 0.5, 0.0
dcl_color0 v0
dcl_2d s0
dcl_2d s1
dcl_2d s2
; noise 1..3: the position offsets
mad r0.xy, c4.xy, c7.x, v0.xy
texld r1, r0, s0
mad r0.xy, c4.xy, c7.y, v0.xy
texld r2, r0, s0
mad r0.xy, c4.xy, c7.z, v0.xy
texld r3, r0, s0
mov r4.x, r1.x
mov r4.y, r2.x
mov r4.z, r3.x
texld r5, v0, s1
mad r6.xyz, c1.xyz, r4.xyz, c0.xyz
add r6.xyz, r6.xyz, r5.xyz
; noise 4..6: the velocity
mad r0.xy, c4.xy, c7.w, v0.xy
texld r1, r0, s0
mad r0.xy, c4.xy, c8.x, v0.xy
texld r2, r0, s0
mad r0.xy, c4.xy, c8.y, v0.xy
texld r3, r0, s0
mov r4.x, r1.x
mov r4.y, r2.x
mov r4.z, r3.x
mad r7.xyz, c3.xyz, r4.xyz, c2.xyz
texld r5, v0, s2
mul r7.xyz, r7.xyz, r5.xyz
; noise 7 (delay) and 8 (life)
mad r0.xy, c4.xy, c8.z, v0.xy
texld r1, r0, s0
mad r0.xy, c4.xy, c8.w, v0.xy
texld r2, r0, s0
; life = ageParam.x + trunc(ageParam.y * noise8)
mul r9.x, c6.y, r2.x
abs r9.y, r9.x
frc r9.z, r9.y
add r9.y, r9.y, -r9.z
cmp r9.w, r9.x, r9.y, -r9.y
add r10.w, c6.x, r9.w
; age = min(0, min(0, -(lifeDelay.x + lifeDelay.y * noise7)) - lifeDelay.z * ceil((uv.y * lifeDelay.w + uv.x - 1) * lifeDelay.w) / ageParam.z)
mad r11.x, c5.y, r1.x, c5.x
min r11.x, -r11.x, c9.x
mad r11.y, v0.y, c5.w, v0.x
add r11.y, r11.y, -c9.y
mul r11.y, r11.y, c5.w
frc r11.z, -r11.y
add r11.z, -r11.y, -r11.z
mul r11.z, -r11.z, c5.z
rcp r11.w, c6.z
mul r11.z, r11.z, r11.w
add r11.x, r11.x, -r11.z
min r11.x, r11.x, c9.x
mov r12.xyz, r6.xyz
mov r12.w, r11.x
mov oC0, r12
mov r13.xyz, r7.xyz
mov r13.w, r10.w
mov oC1, r13
