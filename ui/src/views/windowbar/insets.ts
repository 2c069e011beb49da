// Where the window's own buttons leave room at the top corners.
import { isMac } from "../components/shortcut";

export type Insets = { left: number; right: number; ownButtons: boolean };

export function windowInsets(mac: boolean, fullScreen: boolean): Insets {
  if (mac) return { left: fullScreen ? 0 : 70, right: 0, ownButtons: false };
  return { left: 0, right: 136, ownButtons: true };
}

export const platformInsets = (fullScreen = false, nav?: Navigator): Insets => windowInsets(isMac(nav), fullScreen);

export function writeInsets(insets: Insets, root: HTMLElement = document.documentElement): void {
  root.style.setProperty("--window-left", `${insets.left}px`);
  root.style.setProperty("--window-right", `${insets.right}px`);
}
