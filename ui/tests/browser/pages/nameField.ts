// Test page: the author's name field under an owner that keeps the name and the cuts in local storage.
import { mount } from "svelte";
import NameFieldOwner from "./NameFieldOwner.svelte";

const query = new URLSearchParams(location.search);
if (query.has("name")) localStorage.setItem("tansel.export.author", query.get("name")!);
localStorage.removeItem("tansel.export.authorCuts");
mount(NameFieldOwner, { target: document.body });
(window as { fieldReady?: boolean }).fieldReady = true;
