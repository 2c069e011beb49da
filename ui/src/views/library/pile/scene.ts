// The pile of sheets drawn with three.js: one mesh per unit, the lights and shadows, the camera
// that follows the pile's height, the pointer's curl and drag, and a frame loop that sleeps when
// the pile is still.

import * as THREE from "three";
import { reducedMotion } from "../glide";
import { DEFAULT_SETTINGS, PileSimulation, STEP, type PileSettings, type ShowMode } from "./simulation";
import {
  CARET_BLINK_MS,
  TITLE_FONT,
  edgeCanvas,
  paintTitle,
  paperCanvas,
  softShadowCanvas,
  titleCanvas,
  type TitleLook,
} from "./textures";
import { lerp, smoothstep, type Unit } from "./units";

export type PilePace = "asleep" | "low" | "full";

export type PileHandle = {
  show(words: number, mode: ShowMode): void;
  title(text: string, fresh: boolean, untitled: boolean, caret: boolean): void;
  nudge(): void;
  /** While held, no frame is drawn and the canvas keeps its last one; releasing draws again. */
  hold(held: boolean): void;
  stop(): void;
  duration(): number;
  advance(seconds: number): void;
  frames(): number;
  pace(): PilePace;
};

const HALF_FIELD = (12 * Math.PI) / 180;
const TAN = Math.tan(HALF_FIELD);

type Drawn = {
  unit: Unit;
  mesh: THREE.Mesh;
  geometry: THREE.BufferGeometry;
  solid: THREE.Material[];
  clear: THREE.Material[];
  haze: THREE.Mesh;
};
type Ghost = { mesh: THREE.Mesh; materials: THREE.Material[]; born: number };

function textured(source: HTMLCanvasElement, renderer: THREE.WebGLRenderer, repeat = false): THREE.CanvasTexture {
  const texture = new THREE.CanvasTexture(source);
  texture.colorSpace = THREE.SRGBColorSpace;
  texture.anisotropy = renderer.capabilities.getMaxAnisotropy();
  if (repeat) texture.wrapS = texture.wrapT = THREE.RepeatWrapping;
  return texture;
}

function transparentCopy(material: THREE.Material): THREE.Material {
  const copy = material.clone();
  copy.transparent = true;
  return copy;
}

export function createPileScene(
  canvas: HTMLCanvasElement,
  given: Partial<PileSettings> & { placeholder: string },
): PileHandle {
  const settings: PileSettings = { ...DEFAULT_SETTINGS, ...given };
  const capture = settings.capture === true;
  const pile = new PileSimulation(settings, reducedMotion);

  const renderer = new THREE.WebGLRenderer({ canvas, antialias: true, alpha: true, preserveDrawingBuffer: capture });
  renderer.setPixelRatio(Math.min(2, window.devicePixelRatio || 1));
  renderer.setClearColor(0x000000, 0);
  renderer.shadowMap.enabled = true;
  renderer.shadowMap.type = THREE.PCFShadowMap;
  // A breath moves the curls by less than the shadows can show: the shadow map is drawn again
  // only when the pile really moves, which spares the large map most of the frames.
  renderer.shadowMap.autoUpdate = false;

  const scene = new THREE.Scene();
  const camera = new THREE.PerspectiveCamera(24, 1, 0.1, 100);
  let distance = 20;

  const hemisphere = new THREE.HemisphereLight(0xffffff, 0xf2f0ec, 2.1);
  hemisphere.position.set(0, 0, 1);
  scene.add(hemisphere);
  const theta = (settings.lightAngle * Math.PI) / 180;
  const light = new THREE.DirectionalLight(0xffffff, 1.5);
  light.position.set(4.2 * Math.sin(theta), 4.2 * Math.cos(theta), 5.6);
  light.target.position.set(0, 0, 0);
  light.castShadow = true;
  light.shadow.mapSize.set(4096, 4096);
  Object.assign(light.shadow.camera, { left: -7, right: 7, top: 7, bottom: -7, near: 1, far: 24 });
  light.shadow.camera.updateProjectionMatrix();
  light.shadow.radius = 7;
  light.shadow.bias = -0.001;
  light.shadow.normalBias = 0.02;
  scene.add(light, light.target);
  // Away from the light on the ground, per unit of height.
  const lightGround = new THREE.Vector2(-light.position.x, -light.position.y).normalize();

  const disposables: { dispose(): void }[] = [];
  const keep = <T extends { dispose(): void }>(made: T): T => (disposables.push(made), made);

  const paper = keep(
    new THREE.MeshStandardMaterial({
      map: keep(textured(paperCanvas(), renderer)),
      roughness: 0.96,
      metalness: 0,
      side: THREE.DoubleSide,
    }),
  );
  const edge = keep(
    new THREE.MeshStandardMaterial({
      map: keep(textured(edgeCanvas(), renderer, true)),
      roughness: 1,
      metalness: 0,
      side: THREE.DoubleSide,
    }),
  );
  const titleSource = titleCanvas();
  const titleTexture = keep(textured(titleSource, renderer));
  const titled = keep(
    new THREE.MeshStandardMaterial({ map: titleTexture, roughness: 0.96, metalness: 0, side: THREE.DoubleSide }),
  );

  const ground = new THREE.Mesh(
    keep(new THREE.PlaneGeometry(60, 60)),
    keep(new THREE.ShadowMaterial({ opacity: 0.15 })),
  );
  ground.receiveShadow = true;
  scene.add(ground);

  const contactTexture = keep(new THREE.CanvasTexture(softShadowCanvas(256, 360, 11)));
  const wideTexture = keep(new THREE.CanvasTexture(softShadowCanvas(320, 424, 22)));
  const contactGeometry = keep(new THREE.PlaneGeometry((2 * 256) / 180, (3 * 360) / 284));
  const wideGeometry = keep(new THREE.PlaneGeometry((2 * 320) / 180, (3 * 424) / 284));
  const softShadow = (texture: THREE.Texture, geometry: THREE.PlaneGeometry): THREE.Mesh => {
    const mesh = new THREE.Mesh(
      geometry,
      new THREE.MeshBasicMaterial({ map: texture, transparent: true, depthWrite: false, opacity: 0 }),
    );
    scene.add(mesh);
    return mesh;
  };
  const contact = softShadow(contactTexture, contactGeometry);
  const pileShadow = softShadow(wideTexture, wideGeometry);

  let drawn: Drawn[] = [];
  let ghosts: Ghost[] = [];
  let look: TitleLook = { text: "", fresh: true, untitled: false, caret: false };
  let stopped = false;
  /** While held no frame is requested, and a pending one was cancelled: the canvas keeps its last. */
  let held = false;
  let pending = 0;
  let changed = false;
  let lastFrame = 0;
  let frameCount = 0;
  let shownOnce = false;
  let fadeStarted = -1;
  let cameraFrom = 0;
  let cameraTo = 0;
  const follow = { x: 0, y: 0, tx: 0, ty: 0 };
  let dragFrom: THREE.Vector3 | null = null;

  function clearDrawn(): void {
    for (const each of drawn) {
      scene.remove(each.mesh, each.haze);
      each.geometry.dispose();
      for (const material of each.clear) material.dispose();
      (each.haze.material as THREE.Material).dispose();
    }
    drawn = [];
  }

  function build(): void {
    clearDrawn();
    const last = pile.units.length - 1;
    drawn = pile.units.map((unit) => {
      const geometry = new THREE.BufferGeometry();
      geometry.setAttribute("position", new THREE.BufferAttribute(unit.points, 3).setUsage(THREE.DynamicDrawUsage));
      geometry.setAttribute("normal", new THREE.BufferAttribute(unit.normals, 3).setUsage(THREE.DynamicDrawUsage));
      geometry.setAttribute("uv", new THREE.BufferAttribute(unit.uv, 2));
      geometry.setIndex(new THREE.BufferAttribute(unit.index, 1));
      geometry.addGroup(0, unit.topCount, 0);
      if (unit.index.length > unit.topCount) geometry.addGroup(unit.topCount, unit.index.length - unit.topCount, 1);
      const solid = [unit.i === last ? titled : paper, edge];
      const clear = solid.map(transparentCopy);
      const mesh = new THREE.Mesh(geometry, solid);
      mesh.matrixAutoUpdate = false;
      const haze = new THREE.Mesh(
        wideGeometry,
        new THREE.MeshBasicMaterial({
          map: wideTexture,
          transparent: true,
          depthWrite: false,
          depthTest: false,
          opacity: 0,
        }),
      );
      haze.renderOrder = 1 + 2 * unit.i;
      scene.add(mesh, haze);
      return { unit, mesh, geometry, solid, clear, haze };
    });
  }

  function keepGhosts(): void {
    const now = pile.time;
    for (const each of drawn) {
      if (!each.mesh.visible) continue;
      const materials = each.solid.map((material) => {
        const copy = (material === titled ? paper : material).clone();
        Object.assign(copy, { transparent: true, depthWrite: false });
        return copy;
      });
      const mesh = new THREE.Mesh(each.geometry.clone(), materials);
      mesh.matrixAutoUpdate = false;
      mesh.matrix.copy(each.mesh.matrix);
      mesh.renderOrder = 1000;
      scene.add(mesh);
      ghosts.push({ mesh, materials, born: now });
    }
  }

  function fadeGhosts(): void {
    ghosts = ghosts.filter((ghost) => {
      const opacity = 1 - smoothstep(0, 1, (pile.time - ghost.born) / STEP.fade);
      if (opacity > 0) {
        for (const material of ghost.materials) material.opacity = opacity;
        return true;
      }
      scene.remove(ghost.mesh);
      ghost.mesh.geometry.dispose();
      for (const material of ghost.materials) material.dispose();
      return false;
    });
  }

  const matrix = new THREE.Matrix4();
  const scale = new THREE.Matrix4();

  function place(): void {
    const bottom = pile.units[0];
    const haziness = (unit: Unit) =>
      ((0.2 * smoothstep(0.04, 0.2, unit.h) * (1 - 0.55 * smoothstep(0.2, 1, unit.h))) /
        (1 + 2.2 * Math.max(0, unit.h - 0.6))) *
      (1 + 1.4 * unit.m);
    for (const { unit, mesh, geometry, solid, clear, haze } of drawn) {
      const t = unit.turn;
      matrix.set(t[0]!, t[1]!, t[2]!, unit.x, t[3]!, t[4]!, t[5]!, unit.y, t[6]!, t[7]!, t[8]!, unit.z, 0, 0, 0, 1);
      mesh.matrix.copy(matrix.multiply(scale.makeScale(1, 1, 1 + unit.squash)));
      mesh.matrixWorldNeedsUpdate = true;
      mesh.visible = unit.visible;
      mesh.castShadow = unit.casts;
      mesh.receiveShadow = unit.receives;
      const falling = !unit.landed && !unit.settle;
      mesh.material = falling ? clear : solid;
      mesh.renderOrder = falling ? 2 + 2 * unit.i : 0;
      if (unit.changed) {
        geometry.attributes.position!.needsUpdate = true;
        geometry.computeVertexNormals();
        geometry.computeBoundingSphere();
        unit.changed = false;
      }
      const root = !unit.parent;
      haze.visible = root && falling && unit.visible;
      if (haze.visible) {
        const away = unit.h / 5.6;
        haze.position.set(unit.x + lightGround.x * away, unit.y + lightGround.y * away, pile.topZ + 0.02);
        haze.rotation.set(0, 0, unit.rot);
        haze.scale.setScalar(1 + 0.25 * unit.h);
        (haze.material as THREE.MeshBasicMaterial).opacity = haziness(unit);
      }
    }
    const total = pile.total;
    const groundOpacity = lerp(0.15, 0, Math.min(1, total / 0.6));
    (ground.material as THREE.ShadowMaterial).opacity = groundOpacity;
    // A ground that shows nothing is not drawn: it would take a shadow lookup at every pixel.
    ground.visible = groundOpacity > 0;
    const contactMaterial = contact.material as THREE.MeshBasicMaterial;
    if (bottom && !bottom.settle && !bottom.landed) {
      const r = (pile.clock - bottom.start) / bottom.span;
      contactMaterial.opacity = lerp(0.1, 0.17, Math.min(1, total / 0.5)) * smoothstep(0.8, 1, r);
    } else contactMaterial.opacity = bottom ? lerp(0.1, 0.17, Math.min(1, total / 0.5)) : 0;
    if (bottom) {
      contact.position.set(bottom.x, bottom.y, 0.002);
      contact.rotation.set(0, 0, bottom.rot);
    }
    const landed = bottom?.landed ?? false;
    (pileShadow.material as THREE.MeshBasicMaterial).opacity = landed ? 0.2 * Math.min(1, total / 0.6) : 0;
    const shift = (0.7 * total) / 5.6;
    pileShadow.position.set(lightGround.x * shift + (bottom?.x ?? 0), lightGround.y * shift + (bottom?.y ?? 0), 0.0015);
    pileShadow.rotation.set(0, 0, -0.03);
    pileShadow.scale.setScalar(1 + 0.12 * total);
  }

  function aim(dt: number): void {
    const ease = 1 - Math.exp(-2.5 * dt);
    follow.x += (follow.tx - follow.x) * ease;
    follow.y += (follow.ty - follow.y) * ease;
    let z = 0.4 * pile.total;
    if (fadeStarted >= 0) {
      const u = smoothstep(0, 1, (pile.time - fadeStarted) / STEP.cameraEase);
      z = lerp(cameraFrom, cameraTo, u);
      if (u >= 1) fadeStarted = -1;
    }
    camera.position.set(0.22 * follow.x, -0.46 * distance + 0.16 * follow.y + 0.5 * pile.jolt.x, 0.89 * distance);
    camera.lookAt(0, -0.2, z);
  }

  function resize(): void {
    const width = canvas.clientWidth;
    const height = canvas.clientHeight;
    if (width < 2 || height < 2) return;
    renderer.setSize(width, height, false);
    const aspect = width / height;
    camera.aspect = aspect;
    camera.updateProjectionMatrix();
    distance = Math.max((3 * 2.2) / (2 * TAN), (2 * 1.9) / (2 * TAN * aspect));
    pile.reach = { x: distance * TAN * aspect + 2.4, y: distance * TAN + 2.8 };
    request();
  }

  let caretOn = true;
  function paint(): void {
    paintTitle(titleSource, look, settings.placeholder, caretOn);
    titleTexture.needsUpdate = true;
  }

  function render(dt: number, shadows: boolean): void {
    place();
    aim(dt);
    renderer.shadowMap.needsUpdate = shadows;
    renderer.render(scene, camera);
    frameCount++;
  }

  /** One frame of `dt` seconds: the pile moves, is placed and drawn. */
  function draw(dt: number): void {
    pile.advance(dt);
    fadeGhosts();
    render(dt, changed || !(pile.asleep && pile.breathing));
    changed = false;
  }

  const settled = (): boolean =>
    pile.asleep &&
    ghosts.length === 0 &&
    dragFrom === null &&
    Math.abs(follow.tx - follow.x) + Math.abs(follow.ty - follow.y) < STEP.stillBelow;

  function pace(): PilePace {
    if (!settled()) return "full";
    return pile.breathing ? "low" : "asleep";
  }

  function frame(now: number): void {
    pending = 0;
    if (stopped) return;
    if (!changed && pace() === "low" && now - lastFrame < 1000 / STEP.breathFps - 4) {
      pending = requestAnimationFrame(frame);
      return;
    }
    const dt = lastFrame === 0 ? 1 / 60 : Math.min(STEP.longestFrame, (now - lastFrame) / 1000);
    lastFrame = now;
    draw(dt);
    if (pace() === "asleep") lastFrame = 0;
    else pending = requestAnimationFrame(frame);
  }

  function request(): void {
    changed = true;
    if (stopped || held || pending || capture || !shownOnce || document.hidden) return;
    lastFrame = 0;
    pending = requestAnimationFrame(frame);
  }

  // ---- pointer ----------------------------------------------------------------------

  const ray = new THREE.Raycaster();
  const floor = new THREE.Plane(new THREE.Vector3(0, 0, 1), 0);
  const onFloor = (event: PointerEvent): THREE.Vector3 | null => {
    const box = canvas.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) return null;
    const screen = new THREE.Vector2(
      ((event.clientX - box.left) / box.width) * 2 - 1,
      -((event.clientY - box.top) / box.height) * 2 + 1,
    );
    follow.tx = screen.x;
    follow.ty = screen.y;
    ray.setFromCamera(screen, camera);
    return ray.ray.intersectPlane(floor, new THREE.Vector3());
  };

  function moved(event: PointerEvent): void {
    const at = onFloor(event);
    if (!at) return;
    const { pointer } = pile;
    if (pointer.inside) {
      pointer.vx += 0.5 * (at.x - pointer.x);
      pointer.vy += 0.5 * (at.y - pointer.y);
    }
    pointer.x = at.x;
    pointer.y = at.y;
    pointer.inside = true;
    if (dragFrom) {
      const soft = (d: number) => d / (1 + 0.32 * Math.abs(d));
      pile.held = { x: soft(at.x - dragFrom.x), y: soft(at.y - dragFrom.y) };
    }
    request();
  }

  function left(): void {
    if (dragFrom) return;
    pile.pointer.inside = false;
    follow.tx = 0;
    follow.ty = 0;
    request();
  }

  function pressed(event: PointerEvent): void {
    const at = onFloor(event);
    if (!at) return;
    dragFrom = at;
    canvas.style.cursor = "grabbing";
    request();
  }

  function released(): void {
    if (!dragFrom) return;
    dragFrom = null;
    pile.held = { x: 0, y: 0 };
    canvas.style.cursor = "grab";
    request();
  }

  function visibility(): void {
    if (document.hidden) {
      cancelAnimationFrame(pending);
      pending = 0;
    } else request();
  }

  const resizing = new ResizeObserver(resize);
  resizing.observe(canvas);
  canvas.addEventListener("pointermove", moved);
  canvas.addEventListener("pointerleave", left);
  canvas.addEventListener("pointerdown", pressed);
  window.addEventListener("pointerup", released);
  document.addEventListener("visibilitychange", visibility);
  let blink: ReturnType<typeof setInterval> | undefined;
  paint();
  resize();
  void document.fonts?.load(TITLE_FONT).then(() => {
    if (stopped) return;
    paint();
    request();
  });

  return {
    show(words, mode) {
      if (stopped) return;
      if (pile.falling && shownOnce && !reducedMotion()) {
        keepGhosts();
        cameraFrom = 0.4 * pile.total;
        fadeStarted = pile.time;
      }
      const rebuilt = words !== pile.shown;
      pile.show(words, mode);
      cameraTo = 0.4 * pile.total;
      if (rebuilt || drawn.length === 0) build();
      shownOnce = true;
      place();
      request();
    },
    title(text, fresh, untitled, caret) {
      if (stopped) return;
      look = { text, fresh, untitled, caret };
      clearInterval(blink);
      caretOn = true;
      if (caret && !capture)
        blink = setInterval(() => {
          caretOn = !caretOn;
          paint();
          request();
        }, CARET_BLINK_MS);
      paint();
      request();
    },
    nudge() {
      if (stopped) return;
      pile.nudge();
      request();
    },
    hold(on) {
      held = on;
      if (on) {
        cancelAnimationFrame(pending);
        pending = 0;
      } else request();
    },
    stop() {
      if (stopped) return;
      stopped = true;
      cancelAnimationFrame(pending);
      clearInterval(blink);
      resizing.disconnect();
      canvas.removeEventListener("pointermove", moved);
      canvas.removeEventListener("pointerleave", left);
      canvas.removeEventListener("pointerdown", pressed);
      window.removeEventListener("pointerup", released);
      document.removeEventListener("visibilitychange", visibility);
      for (const ghost of ghosts) ghost.materials.forEach((material) => material.dispose());
      ghosts = [];
      clearDrawn();
      for (const shadow of [contact, pileShadow]) (shadow.material as THREE.Material).dispose();
      for (const each of disposables) each.dispose();
      renderer.dispose();
      renderer.forceContextLoss();
    },
    duration: () => pile.end,
    advance(seconds) {
      if (stopped || !shownOnce) return;
      const steps = Math.max(0, Math.round(60 * seconds));
      for (let n = 0; n < steps; n++) {
        pile.advance(1 / 60);
        fadeGhosts();
      }
      render(1 / 60, true);
    },
    frames: () => frameCount,
    pace,
  };
}
